/*
 * Sets the families as an ordered fallback list and sizes in pixels, not points, so text height
 * ignores screen resolution.
 */
#include "FormFont.h"

#include <QStringList>

QFont fontOf(std::initializer_list<QString> families, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(QStringList(families));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont formFont()
{
    return fontOf({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}, 11);
}
