# Every target of the project gets the same warnings and, when asked, the sanitizers.
function(kyrin_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor)
  if(KYRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(KYRIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
