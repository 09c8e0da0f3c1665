# The input system reads the SDL event pump and the input devices of the
# platform layers; the window stand-in needs SDL itself.
target_link_libraries(corvane PRIVATE platform_input platform_window)
