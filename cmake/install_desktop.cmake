# What the installed program needs besides its folder: the commands in the search path, its data
# folder linked into the program's folder, vcdxbuild where the program looks for it, and what the
# desktop shows (menu entry, icon, AppStream metainfo) and the manual pages.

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
tarnwick_install_link(${TARNWICK_INSTALL_LIBDIR}/vcdimager/vcdxbuild ${VCDXBUILD_PROGRAM})

set(TARNWICK_APP_ID org.tarnwick.Tarnwick)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${TARNWICK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/${TARNWICK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME ${TARNWICK_APP_ID}.png)
install(FILES ${CMAKE_SOURCE_DIR}/man/tarnwick.1 ${CMAKE_SOURCE_DIR}/man/tarnwick-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
