#include "dfu/dfu_face_dlg.h"
