#pragma once
#include <QIcon>
#include <vector>

// The small pictures of the Groups screen's groups list, by the kind the
// screen model writes into a group's row: 0 an automatic group, 1 a manual
// group, 2 a group the program manages (option events, journals, corporate
// actions); 3 to 5 the same kinds locked (a lock over the picture).
std::vector<QIcon> GroupImages();
