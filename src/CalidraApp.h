// Started as an application, the program only asks the Deskbar to load it as
// an item, then quits.
#ifndef CALIDRA_APP_H
#define CALIDRA_APP_H

#include <Application.h>

class CalidraApp : public BApplication
{
public:
	CalidraApp();
};

#endif // CALIDRA_APP_H
