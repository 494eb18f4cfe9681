# tarvelo_web_sources(<out-var> <web-dir>)
# The embedded web application's inputs: every file of the web folder, so that a new folder, a new
# file or a changed lock file rebuilds the app in the program. Left out: installed packages, build
# output, test results, and the tests themselves (unit tests beside the code and the page tests).
set(TARVELO_WEB_SKIPPED_FOLDERS node_modules dist test-results e2e)

function(tarvelo_web_sources out web_dir)
  # The top level is globbed with CONFIGURE_DEPENDS too, so a new folder is noticed by the build
  # (a script run, as the test does, has no build to notice it).
  set(watch CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(watch "")
  endif()
  file(GLOB entries LIST_DIRECTORIES true ${watch} "${web_dir}/*")
  set(sources "")
  foreach(entry IN LISTS entries)
    get_filename_component(name "${entry}" NAME)
    if(IS_DIRECTORY "${entry}")
      if(NOT name IN_LIST TARVELO_WEB_SKIPPED_FOLDERS)
        file(GLOB_RECURSE inside ${watch} "${entry}/*")
        list(APPEND sources ${inside})
      endif()
    else()
      list(APPEND sources "${entry}")
    endif()
  endforeach()
  list(FILTER sources EXCLUDE REGEX "\\.test\\.ts$")
  list(SORT sources)
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()
