# Read by cpack. The Debian generator takes the package version from
# CPACK_DEBIAN_PACKAGE_VERSION for every component; it names the component it
# is about to package in CPACK_DEB_PACKAGE_COMPONENT, so a watch on that
# variable puts the component's own version in place first.
macro(sealprint_tools_component_version variable access value)
  if("${access}" STREQUAL "MODIFIED_ACCESS")
    string(TOUPPER "${value}" _component)
    if(DEFINED CPACK_DEBIAN_${_component}_PACKAGE_VERSION)
      set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_DEBIAN_${_component}_PACKAGE_VERSION}")
    endif()
  endif()
endmacro()

if(CPACK_GENERATOR STREQUAL "DEB")
  variable_watch(CPACK_DEB_PACKAGE_COMPONENT sealprint_tools_component_version)
endif()
