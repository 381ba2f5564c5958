# Applied to every target of the project through pellucora_warnings.
add_library(pellucora_warnings INTERFACE)
target_compile_options(pellucora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)
if(PELLUCORA_WERROR)
  target_compile_options(pellucora_warnings INTERFACE -Werror)
endif()
