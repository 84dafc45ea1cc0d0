# cmake/install.cmake - what `cmake --install` puts where. The program finds its engine, the engine's window
# library and the scheme files beside its own executable (the folder /proc/self/exe names), so they are installed
# together in one program folder below lib/; bin/ holds a link to the program, and the desktop finds its entry
# and its icon in share/.
include(GNUInstallDirs)
set(ZOL_PROGRAM_FOLDER ${CMAKE_INSTALL_LIBDIR}/zolvane)

# The library on Qt is shared in builds with tests: the installed programs then find it beside themselves.
set_target_properties(zolvane PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS zolvane soundplayer RUNTIME DESTINATION ${ZOL_PROGRAM_FOLDER})
install(TARGETS zolengine LIBRARY DESTINATION ${ZOL_PROGRAM_FOLDER})
if(TARGET zolengineui)
    set_target_properties(zolengineui PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS zolengineui LIBRARY DESTINATION ${ZOL_PROGRAM_FOLDER})
endif()
get_target_property(ZOL_GUI_TYPE zolgui TYPE)
if(ZOL_GUI_TYPE STREQUAL "SHARED_LIBRARY")
    install(TARGETS zolgui LIBRARY DESTINATION ${ZOL_PROGRAM_FOLDER})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/editor/ParserSchemes DESTINATION ${ZOL_PROGRAM_FOLDER})
# The help topics the engine opens from the Documentation folder beside the program.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/Documentation DESTINATION ${ZOL_PROGRAM_FOLDER})

# bin/zolvane links to the program in its folder (relative, so the whole tree can move).
file(RELATIVE_PATH ZOL_PROGRAM_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${ZOL_PROGRAM_FOLDER}/zolvane)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${ZOL_PROGRAM_FROM_BIN}\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zolvane\" SYMBOLIC)
")

install(FILES ${CMAKE_SOURCE_DIR}/app/zolvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/app/zolvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
