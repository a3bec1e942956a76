#include "mesh/reader.h"
