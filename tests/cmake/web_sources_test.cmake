# Run with -P: checks which files of a web folder count as the embedded app's inputs.
cmake_minimum_required(VERSION 3.25)
include("${SOURCE_DIR}/cmake/web-sources.cmake")

set(root "${WORK_DIR}/web")
file(REMOVE_RECURSE "${root}")
set(inputs package-lock.json package.json index.html main.ts core/show/runtime.ts newfeature/panel/Panel.vue
  public/media/clip.mp4 bench/stage-draw-entry.ts)
set(left_out core/show/runtime.test.ts node_modules/vue/index.js e2e/stage.test.mjs dist/index.html
  test-results/stage.png)
foreach(file IN LISTS inputs left_out)
  file(WRITE "${root}/${file}" "x")
endforeach()

tarvelo_web_sources(found "${root}")
foreach(file IN LISTS inputs)
  if(NOT "${root}/${file}" IN_LIST found)
    message(FATAL_ERROR "${file} is not an input of the web build")
  endif()
endforeach()
foreach(file IN LISTS left_out)
  if("${root}/${file}" IN_LIST found)
    message(FATAL_ERROR "${file} must not be an input of the web build")
  endif()
endforeach()
