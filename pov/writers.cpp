#include "pov/writers.h"
