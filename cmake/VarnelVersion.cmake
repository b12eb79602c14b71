# The build's version. project() names the release; a build between releases adds the number of
# commits of the history it was built from, so every build of a later main is newer than the one
# before, for the launcher (which starts the newer of two agents) and for dpkg and apt alike:
#   VARNEL_VERSION          the programs' version, digits and dots: 1.0.0.<commits> ("1.0" alone
#                           where the history cannot be counted: a source tarball, a shallow clone)
#   VARNEL_PACKAGE_VERSION  the Debian packages' version: 1.0+git<commits>, which sorts after 1.0
#                           and before the next release (1.0.1, 1.1) as Debian's snapshots do
# The numbers go into the generated header VarnelVersion.h; only its users rebuild when they change.
set(VARNEL_BUILD_NUMBER 0)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --is-shallow-repository --absolute-git-dir
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_facts RESULT_VARIABLE git_failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT git_failed)
    string(REPLACE "\n" ";" git_facts "${git_facts}")
    list(GET git_facts 0 shallow)
    list(GET git_facts 1 git_dir)
    # A new commit configures again, so the number follows the history without a clean build.
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
    if(shallow STREQUAL "false")
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commits RESULT_VARIABLE count_failed
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT count_failed AND commits MATCHES "^[0-9]+$" AND commits LESS 65536)
        set(VARNEL_BUILD_NUMBER ${commits})
      endif()
    endif()
  endif()
endif()

if(VARNEL_BUILD_NUMBER)
  set(VARNEL_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.${VARNEL_BUILD_NUMBER})
  set(VARNEL_PACKAGE_VERSION ${PROJECT_VERSION}+git${VARNEL_BUILD_NUMBER})
else()
  message(STATUS "Varnel: the history cannot be counted here; the build is version ${PROJECT_VERSION}")
  set(VARNEL_VERSION ${PROJECT_VERSION})
  set(VARNEL_PACKAGE_VERSION ${PROJECT_VERSION})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/VarnelVersion.h.in ${PROJECT_BINARY_DIR}/generated/VarnelVersion.h @ONLY)
