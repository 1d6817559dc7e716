# One Debian package per program: `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sealprint-tools)
set(CPACK_PACKAGE_VENDOR "korvane")
set(CPACK_PACKAGE_CONTACT "Print tools maintainers <print-tools@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL sealprint quillset)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")

set(CPACK_DEBIAN_SEALPRINT_PACKAGE_NAME sealprint)
set(CPACK_DEBIAN_SEALPRINT_DESCRIPTION
    "operator's console for marking held print jobs\n The console lists the held jobs of a print server whose jobs carry a MAC\n label, marks a job with its MAC accounting data, and releases or deletes\n held jobs.")
set(CPACK_DEBIAN_QUILLSET_PACKAGE_NAME quillset)
set(CPACK_DEBIAN_QUILLSET_PACKAGE_VERSION 1.0)
set(CPACK_DEBIAN_QUILLSET_DESCRIPTION
    "scriptable attribute tool for a labelled print server\n Prints or sets the attributes of print jobs and printers, lists the held\n jobs and sends the marking command; answers password requests from a file.")

include(CPack)
