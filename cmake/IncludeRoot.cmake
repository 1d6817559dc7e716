# Every component is included by its folder's name (<ippclient/request.h>),
# never by a bare name. Its include root holds one link, named after the
# folder, so that a target sees the components it links and no others (the
# top of the tree would show every folder to every target).
function(add_include_root target scope)
  get_filename_component(name ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include_root)
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
