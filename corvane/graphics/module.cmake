# Image files: JPEG coding through libjpeg (the 6b interface of libjpeg-turbo).
find_package(JPEG REQUIRED)
target_link_libraries(corvane PRIVATE JPEG::JPEG)
