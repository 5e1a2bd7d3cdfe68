#pragma once
#include <QPixmap>

// The small pictures of the controls, by their resource number: our own SVG
// files in the "pictures" folder of the files shipped with the program. A
// picture that is not there is drawn plainly in its place, so a control never
// goes without one.
//   115  bottom edge tile of the framed caption (3 by 3)
//   116  left cap of the framed caption (3 by 21)
//   117  right cap of the framed caption (3 by 21)
//   118  top edge tile of the framed caption (3 by 3)
//   124  the chooser's menu marks: a strip of 16 by 15 images (1 current, 2 not offered)
namespace controls {

QPixmap LoadControlPicture(int id);

// The file of a picture number; empty for a number that has none.
QString ControlPictureFile(int id);

}  // namespace controls
