// Start-up of the Summary Report, Charts, Hourly Logins and Organizational Unit windows: their
// window kinds for the openers.
#pragma once

void InstallSummaryReportWindows();
