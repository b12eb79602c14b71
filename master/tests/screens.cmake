# Tests of the master's screens: stream intake, thumbnails, big view, messages, and end to end
# with the real agent program.
varnel_qtest(master-screens-tests SOURCES ScreensTest.cpp FakePupilPc.cpp LIBS varnel-master-test-databases varnel-master-screens LABELS master)
varnel_qtest(master-running-apps-tests SOURCES RunningAppsTest.cpp LIBS varnel-master-test-databases varnel-master-screens Qt6::Gui LABELS master)
varnel_qtest(master-screenwindows-tests SOURCES ScreenWindowsTest.cpp FakePupilPc.cpp LIBS varnel-master-test-databases varnel-master-ui-screens LABELS master)
varnel_qtest(master-screens-end-to-end-tests SOURCES ScreensEndToEndTest.cpp
  LIBS varnel-master-test-databases varnel-master-screens varnel-platform-testing LABELS master client x11)
target_compile_definitions(master-screens-end-to-end-tests PRIVATE VARNEL_CLIENT_EXE="$<TARGET_FILE:VarnelClient>")
add_dependencies(master-screens-end-to-end-tests VarnelClient)
# The shortcut scan and the running applications of the real agent program.
varnel_qtest(master-programs-end-to-end-tests SOURCES ProgramsEndToEndTest.cpp
  LIBS varnel-master-test-databases varnel-master-screens varnel-master-console varnel-platform-testing
    Qt6::Gui LABELS master client x11)
target_compile_definitions(master-programs-end-to-end-tests PRIVATE VARNEL_CLIENT_EXE="$<TARGET_FILE:VarnelClient>")
add_dependencies(master-programs-end-to-end-tests VarnelClient)
# The VNC window against x11vnc on a private Xvfb.
varnel_qtest(master-vnc-tests SOURCES VncViewerTest.cpp FakePupilPc.cpp
  LIBS varnel-master-test-databases varnel-master-ui-screens varnel-platform-testing LABELS master x11)
# The console's lock screen reaching the real agent.
varnel_qtest(master-lockscreen-end-to-end-tests SOURCES LockScreenEndToEndTest.cpp
  LIBS varnel-master-test-databases varnel-master-console varnel-platform-testing LABELS master client x11)
target_compile_definitions(master-lockscreen-end-to-end-tests PRIVATE VARNEL_CLIENT_EXE="$<TARGET_FILE:VarnelClient>")
add_dependencies(master-lockscreen-end-to-end-tests VarnelClient)
# The speed bar's logic with fake pupil PCs, on both engines.
varnel_qtest(master-speedbar-tests SOURCES SpeedBarTest.cpp FakePupilPc.cpp
  LIBS varnel-master-test-databases varnel-master-screens LABELS master postgres)
# The speed bar's window under openbox on a private Xvfb, driven with xdotool.
add_executable(master-speedbar-window-test SpeedBarWindowTest.cpp)
target_link_libraries(master-speedbar-window-test PRIVATE varnel-master-test-databases varnel-master-ui-screens Qt6::Test)
add_test(NAME master-speedbar-window
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-window-manager.sh $<TARGET_FILE:master-speedbar-window-test>)
set_tests_properties(master-speedbar-window PROPERTIES LABELS "master;x11" SKIP_RETURN_CODE 77)
# Remote control from the big view on a teacher's display under openbox to the real agent on a
# pupil's display: clicks land where the teacher points, in each size of the view.
add_executable(master-bigview-remote-test BigViewRemoteControlTest.cpp)
target_link_libraries(master-bigview-remote-test PRIVATE varnel-master-test-databases varnel-master-ui-screens
  varnel-platform-testing Qt6::Test)
target_compile_definitions(master-bigview-remote-test PRIVATE VARNEL_CLIENT_EXE="$<TARGET_FILE:VarnelClient>")
add_dependencies(master-bigview-remote-test VarnelClient)
add_test(NAME master-bigview-remote-x11
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-window-manager.sh $<TARGET_FILE:master-bigview-remote-test>)
set_tests_properties(master-bigview-remote-x11 PROPERTIES LABELS "master;client;x11" SKIP_RETURN_CODE 77)
