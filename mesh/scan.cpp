#include "mesh/scan.h"
