#include "line_chart.h"
