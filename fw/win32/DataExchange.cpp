// Placeholder until the Win32 data exchange is written.
#include "fw/DataExchange.h"

namespace steprig {

void DDX_Text(CDataExchange*, int, std::string&) {}
void DDX_Text(CDataExchange*, int, int&) {}
void DDX_Text(CDataExchange*, int, double&) {}
void DDX_Radio(CDataExchange*, int, int&) {}
void DDX_Slider(CDataExchange*, int, int&) {}
void DDX_CBIndex(CDataExchange*, int, int&) {}

} // namespace steprig
