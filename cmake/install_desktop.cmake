# What the installed program needs besides its folder: the commands in the search path, its data
# folder linked into the program's folder, vcdxbuild where the program looks for it, and what the
# desktop shows (menu entry, icons, AppStream metainfo), the manual pages and the package's
# documents.

# Links made at install time, under DESTDIR and the prefix in force then (a package's).
#   tarnwick_install_link(<link path relative to the prefix> <target as written into the link>)
function(tarnwick_install_link link target)
  install(CODE "
    set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    get_filename_component(_dir \"\${_link}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${_dir}\")
    message(STATUS \"Installing: \${_link} -> ${target}\")
    file(CREATE_LINK \"${target}\" \"\${_link}\" SYMBOLIC)
  ")
endfunction()

foreach(program tarnwick tarnwick-cli)
  tarnwick_install_link(${CMAKE_INSTALL_BINDIR}/${program} ../${TARNWICK_INSTALL_LIBDIR}/${program})
endforeach()
foreach(dir ${TARNWICK_DATA_SUBDIRS})
  tarnwick_install_link(${TARNWICK_INSTALL_LIBDIR}/${dir} ../../${TARNWICK_INSTALL_DATADIR}/${dir})
endforeach()
# vcdxbuild is the system's, named by its absolute path: a copy staged under DESTDIR finds it too.
tarnwick_install_link(${TARNWICK_INSTALL_LIBDIR}/vcdimager/vcdxbuild ${VCDXBUILD_PROGRAM})

# The desktop entry, the AppStream metainfo and the icon go under the application id
# (TARNWICK_APP_ID, set beside the project's name): the icon at every hicolor size and as SVG.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${TARNWICK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${TARNWICK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/${size}x${size}/${TARNWICK_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/${TARNWICK_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual pages, compressed as Debian installs them (gzip -9n: no name, no time stamp, so the
# same page gives the same bytes).
set(man_pages)
foreach(page tarnwick.1 tarnwick-cli.1)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}
                     COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND man_pages ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence and the package's documents: the copyright in Debian's machine-readable form and
# the changelog, compressed.
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
                           ${CMAKE_BINARY_DIR}/packaging/changelog
                   COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)
