# The Debian package of both programs, ovdm and (with OV_BUILD_GUI) OV2021DM:
# `cpack -G DEB` in a build folder. Their library dependencies are found by
# dpkg-shlibdeps; the Qt platform plugins, loaded at run time, are named here.
include(GNUInstallDirs)

# The man pages and the changelog go in compressed, as Debian policy asks;
# gzip -n keeps the package the same from build to build.
set(OV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(OV_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(OV_COMPRESSED)
foreach(name ovdm.1 OV2021DM.1 changelog)
  add_custom_command(
    OUTPUT ${OV_PACKAGING_OUT}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OV_PACKAGING_OUT}
    COMMAND gzip -9n -c ${OV_PACKAGING_DIR}/${name} > ${OV_PACKAGING_OUT}/${name}.gz
    DEPENDS ${OV_PACKAGING_DIR}/${name}
    VERBATIM)
  list(APPEND OV_COMPRESSED ${OV_PACKAGING_OUT}/${name}.gz)
endforeach()
add_custom_target(ov_packaging_files ALL DEPENDS ${OV_COMPRESSED})

install(FILES ${OV_PACKAGING_OUT}/ovdm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(OV_BUILD_GUI)
  install(FILES ${OV_PACKAGING_OUT}/OV2021DM.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${OV_PACKAGING_DIR}/ovdm.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ovdm)
install(FILES ${OV_PACKAGING_DIR}/copyright ${OV_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ov2021dm)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ov2021dm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane Data Merge Module developers <ovdm@orvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Orvane Data Merge Module 2021: data extract templates and conversion")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Makes the Data Extract Template of a tax form for the programmer of an\n"
  "application, and verifies a data extract written to it and converts it into\n"
  "the import file that Orvane reads. The package holds the command-line\n"
  "program ovdm and the desktop program OV2021DM.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(OV_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
