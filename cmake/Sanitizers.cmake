# SANITIZE=address,undefined builds everything with those sanitizers.
set(SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (address,undefined)")

if(SANITIZE)
  add_compile_options(-fsanitize=${SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${SANITIZE})
endif()
