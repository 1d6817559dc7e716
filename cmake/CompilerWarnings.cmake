# Warnings for every target of the project; errors where CI asks for them.
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wconversion
                    -Wno-sign-conversion)
if(WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
