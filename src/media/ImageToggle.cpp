#include "src/media/ImageToggle.h"
