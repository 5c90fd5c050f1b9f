# Include roots per layer. Every header keeps its path from src/ ("platform/core/Scene.h"), but
# a library's consumers see only the headers of the roots it publishes: a root is a folder of the
# build tree holding symbolic links to exactly those headers (or folders) and nothing else. A
# header outside every root a target sees is "not found" when included there.

set(RG_HEADER_ROOTS ${CMAKE_BINARY_DIR}/include)

# rg_header_root(<name> <out_var> [DIRS <folders of src>...] [FILES <headers of src>...])
# Makes ${RG_HEADER_ROOTS}/<name> with links to src/<folder> and src/<header>; sets <out_var> to it.
function(rg_header_root name out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DIRS;FILES")
  set(root ${RG_HEADER_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS arg_DIRS arg_FILES)
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# The headers of `folder` (relative to src/, recursively) except those listed in `excluded`.
function(rg_headers_of folder out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
  if(arg_EXCLUDE)
    list(REMOVE_ITEM headers ${arg_EXCLUDE})
  endif()
  set(${out_var} ${headers} PARENT_SCOPE)
endfunction()
