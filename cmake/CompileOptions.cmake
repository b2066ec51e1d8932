# Options shared by every target of the project (not by GoogleTest).
add_library(omf_options INTERFACE)
target_compile_options(omf_options INTERFACE -Wall -Wextra)
if(OMF_WERROR)
  target_compile_options(omf_options INTERFACE -Werror)
endif()

if(WIN32)
  target_compile_definitions(omf_options INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 __USE_MINGW_ANSI_STDIO=1)
  # The DLL and the executables must load without runtime DLLs beside them.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(OMF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Windows paths for files outside the build (tests running under Wine see the Unix root as Z:).
function(omf_native_path out path)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    string(REPLACE "/" "\\\\" p "${path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()
