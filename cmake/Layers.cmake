# omf_layer(NAME target BASE folder ROOTS path... SOURCES file... LINKS target...)
#
# One static library per layer. Its headers are reached only through its own include root,
# ${CMAKE_BINARY_DIR}/include/<target>, which holds symbolic links to the layer's files and
# folders (ROOTS, relative to BASE) under their usual spelling ("Kelvane/omfmedia/X.h"). A target
# sees the roots of the layers it links and nothing else, so an include of a layer above it is
# "No such file" at compile time. The links are made on the build host, Linux for both targets.
function(omf_layer)
  cmake_parse_arguments(L "" "NAME;BASE;TYPE" "ROOTS;SOURCES;LINKS" ${ARGN})
  if(NOT L_BASE)
    set(L_BASE ${CMAKE_SOURCE_DIR}/source)
  endif()
  if(NOT L_TYPE)
    set(L_TYPE STATIC)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${L_NAME})
  foreach(path ${L_ROOTS})
    if(NOT EXISTS ${L_BASE}/${path})
      message(FATAL_ERROR "${L_NAME}: ${L_BASE}/${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${L_BASE}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  add_library(${L_NAME} ${L_TYPE} ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${root})
  target_link_libraries(${L_NAME} PUBLIC ${L_LINKS} PRIVATE omf_options)
endfunction()
