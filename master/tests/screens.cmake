# Tests of the master's screens: stream intake, thumbnails, big view, messages, and end to end
# with the real agent program.
varnel_qtest(master-screens-tests SOURCES ScreensTest.cpp FakePupilPc.cpp TestDatabases.cpp LIBS varnel-master-core LABELS master)
varnel_qtest(master-screenwindows-tests SOURCES ScreenWindowsTest.cpp FakePupilPc.cpp TestDatabases.cpp LIBS varnel-master-ui LABELS master)
varnel_qtest(master-screens-end-to-end-tests SOURCES ScreensEndToEndTest.cpp TestDatabases.cpp
  LIBS varnel-master-core varnel-platform-testing LABELS master client x11)
target_compile_definitions(master-screens-end-to-end-tests PRIVATE VARNEL_CLIENT_EXE="$<TARGET_FILE:VarnelClient>")
add_dependencies(master-screens-end-to-end-tests VarnelClient)
