# vr360_library(NAME DIRS dir... [FILES file...] [EXCLUDE file...] [DEPS dep...]): a static
# library of every .cpp in the DIRS (not recursive) and the FILES, less the EXCLUDE ones (files
# that a smaller library of their own holds). Globbing keeps each folder's target independent of
# the others' file lists. In the browser build a folder's web/ sources come in and the
# VR360_NATIVE_ONLY ones go: one implementation a platform of the same backend class.
function(vr360_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;FILES;EXCLUDE;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
    # The browser's implementations of a folder's backends (see VR360_NATIVE_ONLY).
    if(EMSCRIPTEN)
      file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/web/*.cpp)
      list(APPEND sources ${found})
    endif()
  endforeach()
  foreach(file ${ARG_FILES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(EMSCRIPTEN)
    list(APPEND ARG_EXCLUDE ${VR360_NATIVE_ONLY})
  endif()
  foreach(file ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# The usual seconds of one test of each level under the sanitizers on two cores. ctest starts
# the costliest tests first; without these a fresh build directory (no timings of a last run)
# ran in file order, and an end-to-end run that started last held one core alone at the end.
set(VR360_TEST_COST_e2e 3)
set(VR360_TEST_COST_render 2)
set(VR360_TEST_COST_scene 1)
set(VR360_TEST_COST_unit 0.5)

# vr360_test_dirs(LEVEL): one GoogleTest executable for every leaf folder under DIR, named
# test_<level>_<folder>, so that a broken test of one area never stops another's build. Each
# links the libraries tests/CMakeLists.txt names for it (VR360_TEST_LIBS_...) and carries the
# level's label and its own (VR360_TEST_LABELS_<level>_<folder>). With VR360_TSAN only the
# programs labelled "threads" are made.
function(vr360_test_dirs level)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${level}/*)
  foreach(child ${children})
    get_filename_component(area ${child} NAME)
    set(labels ${level} ${VR360_TEST_LABELS_${level}_${area}})
    if(VR360_TSAN AND NOT "threads" IN_LIST labels)
      continue()
    endif()
    if(DEFINED VR360_TEST_LIBS_${level}_${area})
      set(libs ${VR360_TEST_LIBS_${level}_${area}})
    elseif(DEFINED VR360_TEST_LIBS_${area})
      set(libs ${VR360_TEST_LIBS_${area}})
    else()
      set(libs ${VR360_TEST_LIBS_${level}})
    endif()
    if(IS_DIRECTORY ${child})
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${child}/*.cpp)
      if(sources)
        set(target test_${level}_${area})
        add_executable(${target} ${sources})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
          PROPERTIES LABELS ${level} ENVIRONMENT SDL_VIDEODRIVER=offscreen COST ${VR360_TEST_COST_${level}})
        if(VR360_TEST_LABELS_${level}_${area})
          # More labels than the level's: set on the discovered tests once ctest has read them
          # (a list does not pass through the discovery's PROPERTIES).
          set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
          file(WRITE ${label_file} "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
          set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
        endif()
        if("threads" IN_LIST labels)
          add_dependencies(vr360_thread_tests ${target})
        endif()
      endif()
    endif()
  endforeach()
endfunction()
