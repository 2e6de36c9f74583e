<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AddressBookImport</name>
    <message>
        <source>Import from Address Book</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the people to import. Ticks stay when you choose another group.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditDataWindow</name>
    <message>
        <source>Records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditLabelWindow</name>
    <message>
        <source>Label Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a standard label, or type the size of your own:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fold-over</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EntourageImport</name>
    <message>
        <source>Import from Entourage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick the contacts to import. Ticks stay when you choose another category.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileImport</name>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the label field for each column of the file. Columns set to none are not imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GraphicClassNames</name>
    <message>
        <source>TRTextItem</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>TRReturnAddressItem</source>
        <translation>Return Address</translation>
    </message>
    <message>
        <source>TRBarcodeItem</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>TRAddressItem</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>TRFrameItem</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>TRImageItem</source>
        <translation>Image</translation>
    </message>
</context>
<context>
    <name>Localizable</name>
    <message>
        <source>Untitled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FirstName</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MiddleName</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LastName</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Occupation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Company</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>City</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was a problem loading the barcode fonts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You may not be able to create some types and/or sizes of barcodes.  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: UPC-A barcodes must be 11 or 12 digits long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: UPC-E barcodes must be 6 or 7 digits long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: EAN-13 barcodes must be 12 or 13 digits long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Incorrect data length for this type of barcode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Invalid barcode type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Incorrect barcode parameters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Code 39 barcodes can only contain numbers and uppercase letters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: UPC barcodes can only contain numbers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: EAN-13 barcodes can only contain numbers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Codabar barcodes can only contain numbers and $ : / . + -.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: This type of barcode cannot represent some of the characters you typed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Invalid embedded code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barcode requires ZIP+4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label cannot be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please make sure that you have enough disk space and permission to write files to the Tavrel Printer folder in your Documents folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot find an item on the label to hold the text you imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please create an address item or text item on this label, then try using the Tavrel Printer text service again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The picture could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no picture on the pasteboard.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy a picture in another application first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No picture was taken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera had not sent a picture yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type text here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The items could not be copied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The clipboard&apos;s items could not be pasted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%.2f x %.2f in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%.0f x %.0f mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The camera is already in use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to your video camera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tavrel Printer cannot find any label printers attached to your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must have a Tavrel Printer attached to your computer in order to print labels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only labels (.trvLabel) and templates (.trvTemplate) can be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document &quot;%1&quot; could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TRV Documentation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>https://www.kovaro.com/labels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error: Nothing to add to your label.  Please select some text and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Labels and templates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save the changes you made in the document &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your changes will be lost if you don&apos;t save them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label cannot be printed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected printer cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%d of %d</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is too large.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file does not hold text.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No address cards were found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Person</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address book cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data records could be read from the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files must contain data separated by tab characters.  The first line should contain the names of the data fields, and subsequent lines should hold the data, one record per line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is too large to import.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save As Template...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label Setup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page Setup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Return Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Return Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Item...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Natural Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Arrange</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring To Front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send To Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Top Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Bottom Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Horizontal Centers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Vertical Centers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Same Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Same Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F&amp;ormat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Underline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter Records...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import From File...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import From Address Book...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import From Entourage...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TavrelDesigner Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Buy Labels...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Redo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your label contains no custom fields.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The advanced tab lets you set up data to merge into labels that have custom fields.  Before you can do this, you must add at least one custom field.

To create a custom field, add a text item that contains &quot;&lt;&lt;FieldName&gt;&gt;&quot;.  FieldName can be any word you want to use, but must be between pairs of &apos;&lt;&apos; and &apos;&gt;&apos; characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new folder for templates:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new folder for saved labels:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder name &quot;%1&quot; cannot be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the template &quot;%@&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete the label &quot;%@&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t create folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t create a folder at %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The item cannot be edited.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its settings could not be copied for the inspector.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Part Numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save this label as:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save this label as a template named:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A label with the name &quot;%@&quot; already exists.  Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A template with the name &quot;%@&quot; already exists.  Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print via the system print service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; is larger than 64 MB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not communicate with Microsoft Office.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was an error in initializing the Office Sync component of Microsoft Office.  You must have Micorosoft Office installed, and must have used Entourage at least once before trying to import Entourage data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer is busy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are no labels in the printer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is a paper jam.  Please reload your labels and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cover of the printer is open.  Please close it and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was a hardware error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot communicate with the printer.  Please make sure it is turned on and the cables are connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An unknown error %1 occurred.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot connect to the selected printer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer cannot be found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not connect to the printer %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label could not be printed (bad status).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label could not be printed (print failed).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label could not be printed (completion failed).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label could not be prepared for printing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to stop printing and quit?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label being printed now is finished first. The labels still waiting are not printed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Printing and Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is nothing to print.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the Advanced tab, you must select the records you want to print by turning on their checkboxes in the drawer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot print because there is no printer selected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please make sure that your printer is plugged in and turned on, and that its USB cable is connected to your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot print because communication with the printer failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please make sure that your printer is plugged in and turned on, and that its USB cable is connected to your computer, then try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preparing label %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printing label %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The paper size you have specified in Page Setup is not the same as the size of the label.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You should choose Page Setup and select the correct paper size unless you have special labels that require this configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to Page Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This application can only print to Tavrel Printers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lightest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lighter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Darker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Darkest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 in of each label will not print on %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 mm of each label will not print on %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No print queue for a Tavrel Printer is set up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To print through the system print service, add a queue with the PPD of your printer&apos;s model, for example for an M2:<byte value="xd"/><byte value="xd"/>lpadmin -p Tavrel -E -v DEVICE -P %1/TRVM2.ppd<byte value="xd"/><byte value="xd"/>where DEVICE is the printer&apos;s address as &quot;lpinfo -v&quot; lists it.<byte value="xd"/><byte value="xd"/>You can print without a queue by choosing direct printing in the Tavrel Printer preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select a Tavrel Printer in the print dialog.<byte value="xd"/><byte value="xd"/>If you have not installed the Tavrel Printer drivers, you will have to do so before you can print through the system print service.<byte value="xd"/><byte value="xd"/>You can print without installing drivers by choosing direct printing in the Tavrel Printer preferences.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer %1 is busy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer %1 has no labels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer %1 has a paper jam.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cover of the printer %1 is open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer %1 has a hardware error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot communicate with the printer %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer %1 is not ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label was printed, but the printer&apos;s status could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 card of the address book could not be read and is not listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cards of the address book could not be read and are not listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file &quot;%1&quot; could not be opened: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read &quot;%1&quot;: the file is larger than %2 bytes, too large for a label.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>trLabelData holds %1 where a record belongs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the record field &quot;%1&quot; in trLabelData holds %2, not a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The label could not be archived: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not a readable label: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no label size (trLabelSize).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the label size %1 is not a positive size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the label size %1 is larger than %2 points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the label margins are not finite.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the label margins %1 are larger than %2 points.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This label is too large to be saved as a file that opens again (%1). Please remove some records or pictures, then save again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some text on this label was too long and has been cut.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A text item holds at most %1 characters; the label shows the beginning of each longer text, and saving keeps only that.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The text is too long for one item: only its first %1 characters were added to your label.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print method:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print directly to the label printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print through the system print service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print density:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fine mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved labels folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Templates folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Template for new labels:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Return address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreferencesAddress</name>
    <message>
        <source>Return Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Return address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreferencesTemplate</name>
    <message>
        <source>Template</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the template for new labels:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordDrawer</name>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select None</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SaveWindow</name>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRAddressItem</name>
    <message>
        <source>Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>18</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>144</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrap text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shrink to fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>POSTNET barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRBarcodeItem</name>
    <message>
        <source>Barcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add check digit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bar height:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>18</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>144</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Human-readable text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number labels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbering...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRBarcodeOptionsWindow</name>
    <message>
        <source>Barcode Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wide to narrow ratio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Narrowest bar:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRCameraWindow</name>
    <message>
        <source>Camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRDocumentView</name>
    <message>
        <source>Align Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Underline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRFrameItem</name>
    <message>
        <source>Frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dotted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dashed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRImageItem</name>
    <message>
        <source>Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printed look</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From the camera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit in the box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Percent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Natural size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRNewFolder</name>
    <message>
        <source>New Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create a new folder for templates:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRPrintingSheet</name>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Density:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fine mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRReturnAddressItem</name>
    <message>
        <source>Return Address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>18</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>144</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrap text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shrink to fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRSerializationWindow</name>
    <message>
        <source>Numbering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Increment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pad with zeros to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>digits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRTextItem</name>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>18</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>48</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>72</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>96</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>144</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Center</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Middle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrap text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shrink to fit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number labels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numbering...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TRWindow</name>
    <message>
        <source>TavrelDesigner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock the items against moving and resizing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Templates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved Labels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New folder in the selected list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the selected item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>−</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UndoStrings</name>
    <message>
        <source>Selection Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modify %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nudge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create %@</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring To Front</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send To Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Left Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Right Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Top Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Bottom Edges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Horizontal Centers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align Vertical Centers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Same Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Same Height</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Natural Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label Setup</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
