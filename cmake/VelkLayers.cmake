# velk_layer_includes(TARGET LAYER [DIR]): gives TARGET an include root that
# holds only LAYER, so that `#include "LAYER/X.h"` resolves and no other
# folder of the tree does. A library links the layers below it PUBLIC and so
# sees their roots too, but never a root above it: an include that runs up
# the layers fails to compile. DIR is the folder to expose (default
# src/LAYER).
function(velk_layer_includes target layer)
  if(ARGC GREATER 2)
    set(dir ${ARGV2})
  else()
    set(dir ${PROJECT_SOURCE_DIR}/src/${layer})
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${layer})
  if(NOT EXISTS ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${root}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
