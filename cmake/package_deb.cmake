# `cpack -G DEB` in the build folder makes tarnwick_<version>_<arch>.deb, installing under /usr.
# The shared libraries the programs link (Qt, FFmpeg's libraries, libdvdread, X11) become
# dependencies through dpkg-shlibdeps; the programs the run starts and Qt's display plug-ins are
# named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_CONTACT "Tarnwick developers <tarnwick@tarnwick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn the main feature of a DVD-Video into Video CD material")
# Lines of at most 80 characters (Debian's extended description).
set(CPACK_PACKAGE_DESCRIPTION "Tarnwick rips the main program chain of a DVD-Video (a disc, a VIDEO_TS
folder or an ISO image) and makes MPEG files for a VCD or SVCD, bin/cue images
ready to burn, or only the ripped VOB files. tarnwick-cli does the same without
a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON) # as cmake --install does (TARNWICK_INSTALL_STRIP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# vcdxbuild makes the images; the DVD output type authors with ffmpeg and dvdauthor (ifoedit.bat)
# and makes its ISO image with genisoimage. cdrdao burns the bin/cue images (help page).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "vcdimager, dvdauthor, genisoimage, ffmpeg, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cdrdao")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarnwick.example")
include(CPack)
