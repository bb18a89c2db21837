# With KREL_SANITIZE every target is built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the first report ends the program.
if(KREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
