# VR360_UNITY_BUILD=ON compiles each library and test program as a few larger files, each of
# which includes up to eight of its sources: the standard, JSON and gtest headers are then read
# once a batch instead of once a source, which is most of the sanitizer build's time on two
# cores. Line numbers, warnings and stack traces still name the original files.
#
# Sources whose file-local helpers (anonymous namespace or static) share a name with another
# source of the same target cannot sit in one batch; they are listed here and compile alone.
# A new clash shows as a "redefinition of" error in the unity build: rename the helper, or add
# the file below.
set(VR360_UNITY_ALONE
  src/app/LibraryCommands.cpp
  src/app/ScriptDriver.cpp
  src/catalogue/ContentListScene.cpp
  src/menus/MenuScene.cpp
  src/scenes/ListSceneBuilders.cpp
  src/scenes/MoviePlayerSceneBuilder.cpp
  src/scenes/PhotoPlayerSceneBuilders.cpp
  server/demo/HlsWriter.cpp
  server/demo/StereoMovie.cpp
  tests/e2e/faults/SettingsFilesTest.cpp
  tests/render/players/FlatViewRenderTest.cpp
  tests/e2e/install/KillTest.cpp
  tests/e2e/install/LibraryCommandsTest.cpp
  tests/e2e/scale/ReplicaOptionsTest.cpp
  tests/e2e/scale/ScaleTest.cpp
  tests/e2e/server/ServerFaultsTest.cpp
  tests/e2e/server/SocketPathTest.cpp
  tests/e2e/server/TlsServeTest.cpp
  tests/e2e/server/WebAppServeTest.cpp
  tests/unit/service/CatalogueManagerTest.cpp
  tests/unit/service/ServiceProtocolTest.cpp
  tests/unit/storage/ZipExtractorTest.cpp)

if(VR360_UNITY_BUILD)
  set(_unity_dirs ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/server)
  if(VR360_TESTS)
    list(APPEND _unity_dirs ${CMAKE_SOURCE_DIR}/tests)
  endif()
  list(TRANSFORM VR360_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${VR360_UNITY_ALONE} DIRECTORY ${_unity_dirs}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
