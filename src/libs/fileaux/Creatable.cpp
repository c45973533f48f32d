#include "fileaux.h"
