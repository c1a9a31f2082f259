// pictures.cpp: the picture service of a build without Qt's image readers, which takes no picture.
#include "platform/platform.h"

PreparedPicture preparePicture(std::span<const std::byte>)
{
    PreparedPicture p;
    p.error = PictureError::unreadable;
    return p;
}

PreparedPicture preparePictureFile(std::string_view) { return preparePicture({}); }

bool pictureThumbnail(std::span<const std::byte>, Point, Surface& surface)
{
    freeSurface(surface);
    return false;
}
