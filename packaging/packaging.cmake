# The release packages: a Debian package of everything the install step puts
# in place (cpack -G DEB), and on Windows a ZIP of the programs with the
# README, the licence and the manual pages as text (cpack -G ZIP). Included
# from the top-level list, where CPack reads its settings.

set(CPACK_PACKAGE_NAME lumi)
set(CPACK_PACKAGE_VENDOR "the lumi developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphics converters for Game Boy Advance homebrew")
set(CPACK_STRIP_FILES ON)
set(lumi_maintainer "lumi developers <lumi@example.org>")

if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_PACKAGE_FILE_NAME lumi-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
    include(CPack)
    return()
endif()

# The documentation directory Debian asks for: the licence in the
# machine-readable copyright format, and the package's changelog, compressed
# without a time stamp. A plain install gets them too.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lumi)
set(work ${PROJECT_BINARY_DIR}/packaging)

file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" terms_start)
if(terms_start LESS 0)
    message(FATAL_ERROR "LICENSE does not hold the MIT licence terms")
endif()
string(SUBSTRING "${licence}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
# In the copyright format a licence text is indented by one blank, and an
# empty line is written as a lone dot.
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${work}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: lumi
Upstream-Contact: ${lumi_maintainer}

Files: *
Copyright: 2026 the lumi developers
License: Expat
 ${terms}
")

# A package built here by its upstream, not by Debian: revision 1, so the
# Debian changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(LUMI_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(LUMI_DEB_MAINTAINER "${lumi_maintainer}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${work}/changelog.Debian @ONLY)
find_program(LUMI_GZIP gzip)
set(changelog ${work}/changelog.Debian)
if(LUMI_GZIP)
    execute_process(COMMAND ${LUMI_GZIP} -9 -n -c ${work}/changelog.Debian
                    OUTPUT_FILE ${work}/changelog.Debian.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on changelog.Debian")
    endif()
    set(changelog ${work}/changelog.Debian.gz)
endif()
install(FILES ${work}/copyright ${changelog} DESTINATION ${doc_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lumi)

# The extended description: each line within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"lumi turns PNG, BMP and PCX pictures into Game Boy Advance data: 4, 8 and
16 bpp bitmaps, tiles, sprites, tile maps with flip and palette-bank
reduction, shared tile sets and BIOS compression, as a declarations-only
header with the data in C, assembler or raw binary files. lumicast and
lumitile turn 256-colour PCX pictures into the classic C headers; amendo
tidies such a header. With manual pages, a CMake package and a Make include.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${lumi_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
