#include "dot_picture.h"
