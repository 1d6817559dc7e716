# One Debian package per program: `cpack -G DEB` in the build directory
# writes sealprint_<version>_<arch>.deb and quillset_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sealprint-tools)
set(CPACK_PACKAGE_VENDOR "korvane")
set(CPACK_PACKAGE_CONTACT "Print tools maintainers <print-tools@korvane.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL sealprint quillset)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

# Each program keeps its own version (the one its --version prints).
set(CPACK_DEBIAN_SEALPRINT_PACKAGE_NAME sealprint)
set(CPACK_DEBIAN_SEALPRINT_PACKAGE_VERSION ${SEALPRINT_VERSION})
# Qt's own texts (usage, options, the parser's errors) come from Qt's catalogue.
set(CPACK_DEBIAN_SEALPRINT_PACKAGE_RECOMMENDS "bash-completion, qttranslations5-l10n")
set(CPACK_DEBIAN_SEALPRINT_DESCRIPTION
    "operator's console for marking held print jobs\nThe console lists the held jobs of a print server whose jobs carry a MAC\nlabel, marks a job with its MAC accounting data, and releases or deletes\nheld jobs.")
set(CPACK_DEBIAN_QUILLSET_PACKAGE_NAME quillset)
set(CPACK_DEBIAN_QUILLSET_PACKAGE_VERSION ${QUILLSET_VERSION})
set(CPACK_DEBIAN_QUILLSET_DESCRIPTION
    "scriptable attribute tool for a labelled print server\nPrints or sets the attributes of print jobs and printers, lists the held\njobs and sends the marking command; answers password requests from a file.")

# CPack's Debian generator has one version for all components; this file,
# read by cpack, switches it per component.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/../packaging/CPackProject.cmake)

# What Debian wants beside the program in /usr/share/doc/<package>: the
# copyright and the changelog, compressed without a time stamp so that two
# builds give the same file.
foreach(program sealprint quillset)
  set(docdir ${CMAKE_CURRENT_BINARY_DIR}/packaging/${program})
  add_custom_command(
    OUTPUT ${docdir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docdir}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${program}.changelog ${docdir}/changelog
    COMMAND gzip -9nf ${docdir}/changelog
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${program}.changelog
    COMMENT "Compressing the changelog of ${program}"
    VERBATIM)
  add_custom_target(${program}_changelog ALL DEPENDS ${docdir}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright ${docdir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${program}
          COMPONENT ${program})
endforeach()

include(CPack)
