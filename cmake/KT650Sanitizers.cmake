# KT650_SANITIZERS: every target of the project, JUCE's modules included, built with
# AddressSanitizer and UndefinedBehaviorSanitizer. tools/test-sanitizers.sh builds and
# runs the suites this way. Undefined behaviour stops the program like a memory error,
# so no report goes unnoticed in a passing run.

set(KT650_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(${KT650_SANITIZER_FLAGS} -fno-omit-frame-pointer)
add_link_options(${KT650_SANITIZER_FLAGS})
