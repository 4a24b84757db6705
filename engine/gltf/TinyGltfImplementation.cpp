// The one translation unit that compiles the glTF parser. Images are decoded by engine/av and no
// file system access is compiled in (see CMakeLists.txt for the switches). The parser's writer
// still names std::ofstream, which its file-system-free build forgets to include.
#include <fstream>

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
