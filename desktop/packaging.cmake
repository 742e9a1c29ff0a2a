# The Debian package, made by `cpack -G DEB` in a build folder (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME soronea)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Soronea 開発チーム")
set(CPACK_PACKAGE_CONTACT "Soronea 開発チーム <soronea@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare two spreadsheet workbooks cell by cell")
# Debian wants the long description in lines of at most 80 characters.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Soronea (ソロネア) compares two spreadsheet workbooks sheet by sheet and cell"
  "by cell, by value, font size, bold and font name, paints every differing cell"
  "in both workbooks and shows both painted workbooks for inspection."
  "It reads .xlsx, .xlsm, .xlsb, .xls, XML Spreadsheet 2003, .ods and .csv files"
  "with a workbook engine of its own; no office suite is needed. Its user"
  "interface is in Japanese."
  "soronea-diff compares two workbooks from the command line, as text, JSON or"
  "CSV reports, and serves git as an external diff and textconv program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SORONEA_HOMEPAGE_URL})
# The libraries come from dpkg-shlibdeps; the fonts stand in for the Windows fonts the
# windows ask for, and the translations make Qt's own dialogs Japanese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# Debian's policy for what a package unpacks, whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
