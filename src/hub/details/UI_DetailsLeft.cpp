#include "src/hub/details/UI_DetailsLeft.h"
