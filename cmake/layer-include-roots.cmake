# Each layer compiles against an include root of its own, a mirror of `src/` holding links to the
# headers of only the layers it may include, so that the compiler itself refuses an include of a
# layer above. The layers and what each may include are those of the include-direction test.
include("${CMAKE_CURRENT_LIST_DIR}/include-layers.cmake")

# Gives `target` the include root of `layer` (a folder of TARVELO_LAYER_FOLDERS), private to it:
# what builds on the target brings its own root.
function(tarvelo_layer_include_root target layer)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${target}/src")
  file(REMOVE_RECURSE "${root}")
  # Re-globbed at every build, so that a new or removed header reaches the roots.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/src/*.hpp")
  foreach(header IN LISTS headers)
    tarvelo_included_layer("${header}" owner)
    if(owner IN_LIST TARVELO_LAYER_MAY_${layer})
      get_filename_component(folder "${root}/${header}" DIRECTORY)
      file(MAKE_DIRECTORY "${folder}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${header}" "${root}/${header}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${root}")
endfunction()
