/*
 * Declares the message box test slots so that a separate main can run them. Each _data slot
 * supplies the rows for the slot of the same name without the suffix.
 */
#pragma once

#include <QObject>

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void linesFollowBarsAndKeepInnerSpaces_data();
    void linesFollowBarsAndKeepInnerSpaces();
    void longLineWrapsAtWordBoundary();
    void wordWiderThanWrapWidthIsBroken();
    void shortTextGetsMinimumHeightAndCentredButton();
    void captionAndButton();
    void isAnAlertForScreenReaders();
    void onlyTheButtonCloses_data();
    void onlyTheButtonCloses();
    void focusGoesBackAndResultIsOne();
    void placement_data();
    void placement();
};
