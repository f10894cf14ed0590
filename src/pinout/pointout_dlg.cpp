#include "pinout/pointout_dlg.h"
