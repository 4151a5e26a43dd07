// The desktop links Debian's compiled stb; the browser build compiles the
// two parts the engine uses here.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
