# The Debian package: `cpack -G DEB` in the build folder (after a build)
# writes hourlark_<version>_<arch>.deb with the three programs under /usr/bin
# (the web interface is inside hourlark), the desktop entry, the icons, the
# AppStream description, kelo's manual page and its completions for bash, zsh
# and fish in their system folders. Installed there, hourlark's folder is not
# the user's to change, so the updater leaves updates to the package manager.

install(TARGETS hourlark kelo hourlark-ml RUNTIME DESTINATION bin)
install(FILES data/com.tamblewick.hourlark.desktop DESTINATION share/applications)
install(FILES data/com.tamblewick.hourlark.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY data/icons/hicolor DESTINATION share/icons)
install(FILES "${KELO_DOCS_DIR}/kelo.1.gz" DESTINATION share/man/man1)
install(FILES "${KELO_DOCS_DIR}/kelo.bash" DESTINATION share/bash-completion/completions RENAME kelo)
install(FILES "${KELO_DOCS_DIR}/_kelo" DESTINATION share/zsh/vendor-completions)
install(FILES "${KELO_DOCS_DIR}/kelo.fish" DESTINATION share/fish/vendor_completions.d)
install(FILES data/doc/copyright "${KELO_DOCS_DIR}/changelog.gz" DESTINATION share/doc/hourlark)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hourlark)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Tamblewick)
set(CPACK_PACKAGE_CONTACT "Tamblewick <hourlark@tamblewick.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Invoice text that the built-in Noto Sans cannot show is set in these
# installed faces (CJK, Arabic and the other Noto families, colour emoji).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://hourlark.tamblewick.com")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "private desktop time tracker")
set(CPACK_PACKAGE_DESCRIPTION "Hourlark records which program and window you work in, groups that into
time entries for your projects and clients, suggests projects with a model
that learns on this computer, and makes reports and invoices. Everything
stays in a database on this computer. kelo is its command line.")
# Folders the package shares with the system keep the system's modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)


# Builds the package and checks it (file list, programs, manual page, desktop
# entry, AppStream, lintian): a minute or so, hence the label.
if(BUILD_TESTING AND NOT HOURLARK_SANITIZE)
  add_test(NAME package_check
           COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/tests/package/check_package.py" "${CMAKE_BINARY_DIR}"
                   "${PROJECT_VERSION}")
  set_tests_properties(package_check PROPERTIES LABELS slow TIMEOUT 600)
endif()
